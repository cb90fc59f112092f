// Filled in as the library is built.
