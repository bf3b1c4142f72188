// Built into kivo-host under ThreadSanitizer only. JUCE's MessageManagerLock taken on the
// message thread enters a mutex it never leaves (tests/sanitizers/tsan.supp), and JUCE's
// VST3 hosting takes one for every parameter text, so a host that reads a few dozen texts
// reaches the deadlock detector's limit of 64 locks held at once and stops in its CHECK.
// The plug-in's own lock order is checked in the plug-in tests, where the detector stays on.
extern "C" const char* __tsan_default_options() { return "detect_deadlocks=0"; }
