/*
 * Keeps this process's windows in a table with numbers from a counter that starts at 1 and never
 * goes back, and answers window requests against it. A handle puts the process id in its upper 32
 * bits and the number in its lower 32. Find walks a copy of the table, with modal windows first
 * and otherwise in registration order, and matches class and text with ASCII case folded. Every
 * other operation needs a registered number and otherwise leaves the reply at zero.
 */
#include "platform/host/window_protocol.h"
#include "platform/host/window_service.h"
#include "platform/wince/window_api.h"
#include "platform/wince/window_host.h"

#include "platform/host/device_state.h"
#include "platform/wince/tick_count.h"

#include <algorithm>
#include <cstdio>
#include <unistd.h>
#include <vector>

namespace {

// The table only points at the window and never deletes it.
struct Entry {
    uint32_t Number;
    HostWindow* Window;
};

std::vector<Entry>& Table()
{
    static std::vector<Entry> table;
    return table;
}

// Unregistering does not lower this, so a number is not handed out twice in one process.
uint32_t nextNumber = 1;

// Linear search; nullptr for any number not registered, including 0.
HostWindow* Lookup(uint32_t number)
{
    for (const auto& entry : Table())
        if (entry.Number == number)
            return entry.Window;
    return nullptr;
}

// Only A to Z are folded; every other character, non-ASCII letters included, is compared as it is.
char16_t Folded(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

// An absent name matches anything; otherwise lengths must agree, so "Edit" matches "EDIT" but not
// "Edit1".
bool Matches(const std::optional<std::u16string>& wanted, const std::u16string& actual)
{
    return !wanted || (wanted->size() == actual.size() &&
                       std::equal(wanted->begin(), wanted->end(), actual.begin(),
                                  [](char16_t a, char16_t b) { return Folded(a) == Folded(b); }));
}

// For example process 4711, window 3 gives "4711:3".
std::string HandleText(uint32_t number)
{
    char text[32];
    std::snprintf(text, sizeof text, "%d:%u", static_cast<int>(getpid()), number);
    return text;
}

bool IsShowCommand(int command)
{
    return command == SW_HIDE || command == SW_SHOWNORMAL || command == SW_SHOW;
}

} // namespace

HWND RegisterHostWindow(HostWindow* window)
{
    const uint32_t number = nextNumber++;
    Table().push_back({number, window});
    StartWindowService(ExecuteWindowRequest);
    // For example pid 100 and number 2 give 0x0000006400000002.
    return (static_cast<HWND>(getpid()) << 32) | number;
}

void UnregisterHostWindow(HWND handle)
{
    auto& table = Table();
    // Only the lower half picks the entry; an unknown number removes nothing.
    const auto number = static_cast<uint32_t>(handle & 0xFFFFFFFF);
    table.erase(std::remove_if(table.begin(), table.end(), [&](const Entry& e) { return e.Number == number; }),
                table.end());
    if (table.empty())
        PauseWindowService();
}

WindowReply ExecuteWindowRequest(const WindowRequest& request)
{
    WindowReply reply;
    if (request.Op == WindowOp::Find) {
        // A copy: a window may go while its class or text is asked. A modal
        // window comes first, as it stands in front of the others.
        std::vector<Entry> entries = Table();
        // Stable, so windows keep registration order within the modal and the non-modal groups.
        std::stable_partition(entries.begin(), entries.end(),
                              [](const Entry& entry) { return entry.Window->IsActiveModal(); });
        for (const auto& entry : entries) {
            if (Matches(request.ClassName, entry.Window->ClassName()) &&
                Matches(request.Text, entry.Window->WindowText())) {
                reply.Result = TRUE;
                reply.Window = entry.Number;
                break;
            }
        }
        return reply;
    }
    // An unknown number returns Result 0 and Window 0.
    HostWindow* window = Lookup(request.Window);
    if (!window)
        return reply;
    reply.Window = request.Window;
    switch (request.Op) {
    case WindowOp::IsVisible: reply.Result = window->IsVisible() ? TRUE : FALSE; break;
    case WindowOp::SetForeground:
        window->BringToForeground();
        AppendDeviceJournal(GetTickCount(), "foreground", HandleText(request.Window));
        reply.Result = TRUE;
        break;
    case WindowOp::Show:
        // Result is the visibility read before the command is applied; an unsupported command
        // returns FALSE and changes nothing.
        if (IsShowCommand(request.Argument)) {
            reply.Result = window->IsVisible() ? TRUE : FALSE;
            window->ShowCommand(request.Argument);
        }
        break;
    case WindowOp::SetText:
        // A request without text fails and leaves the window text as it was.
        if (request.Text) {
            window->SetWindowText(*request.Text);
            reply.Result = TRUE;
        }
        break;
    case WindowOp::GetText:
        // Cut to WindowTextLimit characters, however long the window's text.
        reply.Text = window->WindowText().substr(0, WindowTextLimit);
        reply.Result = TRUE;
        break;
    case WindowOp::Find: break;
    }
    return reply;
}
