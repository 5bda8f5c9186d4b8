#pragma once

// Opens this process's window socket and serves other processes' requests
// from the message loop; does nothing once it runs.
void StartWindowService();
