/* DLL_ROUT12 of two builds' libraries called alternately in one process
 * (the second loaded into a namespace of its own), for side-by-side figures
 * that the benchmark's separate runs cannot give on a shared machine: for
 * each N, the minimum over 60 rounds of 2,000 calls of each library, the
 * usual components (benchmarks/benchmark_inputs.hpp), X = 1.25.
 *
 *   gcc -O2 -D_GNU_SOURCE tools/rout12_alternating.c -o /tmp/rout12_alternating -ldl
 *   taskset -c 11 /tmp/rout12_alternating BASELINE/libQuarrix1_2.so HEAD/libQuarrix1_2.so 1 3 8 96 101
 */
#include <dlfcn.h>
#include <stdio.h>
#include <stdint.h>
#include <stdlib.h>
#include <time.h>
typedef void (*fn)(const int32_t*, const double*, const double*, const double*, const double*, const void*, double*);
static double now(){struct timespec t; clock_gettime(CLOCK_MONOTONIC,&t); return t.tv_sec*1e9+t.tv_nsec;}
int main(int argc, char** argv){ void* h1 = dlopen(argv[1], RTLD_NOW|RTLD_LOCAL); void* h2 = dlmopen(LM_ID_NEWLM, argv[2], RTLD_NOW);
 fn f[2] = {(fn)dlsym(h1, "DLL_ROUT12"), (fn)dlsym(h2, "DLL_ROUT12")};
 double A[101],B[101],C[101]; for(int i=0;i<101;++i){A[i]=0.9+0.05*i;B[i]=1.1+0.004*i;C[i]=1.2-0.003*i;}
 for (int ni=3; ni<argc; ++ni) { int32_t N = atoi(argv[ni]); double X=1.25, r=0; double best[2]={1e30,1e30};
 for (int rep=0; rep<60; ++rep) for (int k=0;k<2;++k){ double t0=now(); for (int it=0; it<2000; ++it) f[k](&N,A,B,C,&X,0,&r); double t=(now()-t0)/2000; if(t<best[k]) best[k]=t; }
 printf("N = %d: first %.1f ns, second %.1f ns (second / first %.3f)\n", N, best[0], best[1], best[1]/best[0]); }
}
