// Keeps the core library non-empty until the application sources arrive.
namespace ondavox {
int coreLibraryVersion() { return 1; }
} // namespace ondavox
