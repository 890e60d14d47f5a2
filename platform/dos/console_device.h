// The console's state on DOS. Whether standard output is the console itself (not redirected into a
// file), so a program may rewrite a line in place there and print whole lines elsewhere.
#pragma once

[[nodiscard]] bool standard_output_is_console();

// While muted, console_print prints nothing: for reports that are not the listener's business.
void console_mute(bool muted);
