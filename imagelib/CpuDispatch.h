#pragma once
// Choice between the packed (SIMD) kernels and their scalar twins. Both give the same
// bytes; the scalar path exists as the reference and for tests.

/// True when the scalar paths are forced (VG_SCALAR=1 in the environment, or by a test).
bool UseScalarPaths();
/// Forces (true) or releases (false) the scalar paths; for tests and benchmarks.
void SetScalarPaths(bool scalar);
