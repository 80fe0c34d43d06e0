#pragma once
// The shadowed, refracting battle scene's rows of bench_render
// (ShadowedBench.cpp): their summary lines, and the teardown of their world
// before main returns.
#include "bench/RowSummary.h"

void PrintShadowedSummary(const RcBench::RowSummary& rep);
void ShadowedBenchTeardown();
