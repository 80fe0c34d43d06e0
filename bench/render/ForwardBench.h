#pragma once
// The forward renderer's rows of bench_render (ForwardBench.cpp): their
// summary lines, and the teardown of their world before main returns.
#include "bench/RowSummary.h"

void PrintForwardSummary(const RcBench::RowSummary& rep);
void ForwardBenchTeardown();
