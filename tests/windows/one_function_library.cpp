// The smallest library this toolchain makes: one exported function and the C
// runtime's own start-up. What its runtime brings (a TLS directory, the
// thread-local imports) is what the plug-in may bring, and no more.
extern "C" __declspec(dllexport) int OneFunction(int value) {
  return value + 1;
}
