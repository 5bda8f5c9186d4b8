#pragma once

// Start and end routines of the application services.
void AppUnitStart();
void AppUnitEnd();
