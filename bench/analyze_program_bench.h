// The whole irtick-analyze program over large captures of every kind:
// bytes per second and peak memory; and a tiny capture's peak against cat's.
#pragma once

void RegisterAnalyzeProgramBenchmarks();
// Removes the captures the benchmarks wrote.
void RemoveAnalyzeProgramCaptures();
