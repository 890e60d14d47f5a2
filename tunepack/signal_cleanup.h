// The temporary UNI file is removed when a signal ends the program in the middle of a
// conversion: without this, an interrupted run leaves a hidden file as large as the module.
#pragma once

#include <signal.h>

// Takes over every signal that would end the program and still has its default action
// (an ignored one stays ignored); the handler removes the registered file and lets the
// signal end the program as before. Call once at program start.
void remove_temporary_on_signals();

// The file to remove, or null for none. The name is copied. Called while a SignalsHeld lives,
// as registering goes with the step that makes or removes the file.
void set_temporary_to_remove(const char* path);

// Holds those signals back while it lives, so that creating a file and registering it (or
// renaming it and forgetting it) is one step as a signal sees it.
class SignalsHeld {
  public:
    SignalsHeld();
    ~SignalsHeld();
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

  private:
    sigset_t saved_{};
};
