// Compiles the shared precompiled header; the library itself holds nothing.
