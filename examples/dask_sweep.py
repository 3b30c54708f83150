"""A sweep of DLL_ROUT over many parameter sets on a dask cluster: the sets
split into blocks of at least about 100 ms of work each, one dll_rout_many
call per block on a worker with threads=1 (the workers are the
parallelism), the blocks' results joined in order.  The bits are those of
one process.

    python3 examples/dask_sweep.py                       # a LocalCluster here
    python3 examples/dask_sweep.py tcp://HOST:8786       # a running scheduler

On a real cluster every node needs the same wheel installed (or the same
library folder in QUARRIX_LIBRARY_DIR); start a scheduler with
``dask scheduler`` and on each node ``dask worker tcp://HOST:8786
--nworkers N --nthreads 1``, or use an SSH or batch-system launcher."""
import sys

import numpy

import quarrix


def sweep_block(sets, w, x, m, k1, k2, library=None):
    """One block: a plain function of arrays, so that dask ships it (and a
    quarrix.Library, which pickles by its path) to a worker."""
    return quarrix.dll_rout_many(sets, w, x, m, k1, k2, threads=1, library=library)


def importable(name):
    """Whether the worker this runs on can import NAME, and from where."""
    import importlib
    try:
        return importlib.import_module(name).__file__
    except ImportError as error:
        return error


def check_workers(client):
    """Every worker must import quarrix: a worker that cannot would fail to
    unpickle its block and the client would wait for ever."""
    missing = {worker: str(found) for worker, found in client.run(importable, "quarrix").items()
               if not isinstance(found, str)}
    if missing:
        raise RuntimeError(f"dask workers without the quarrix package (install the same wheel, or set PYTHONPATH "
                           f"and QUARRIX_LIBRARY_DIR, on every node): {missing}")


def sweep(client, sets, w, x, m, k1, k2, blocks, library=None):
    """DLL_ROUT over every set (an array of shape (count, N, 3)) with W and
    X of shape (count,), in BLOCKS blocks, as one array; the workers are
    checked first."""
    check_workers(client)
    futures = client.map(sweep_block, numpy.array_split(sets, blocks), numpy.array_split(w, blocks),
                         numpy.array_split(x, blocks), m=m, k1=k1, k2=k2, library=library, pure=False)
    return numpy.concatenate(client.gather(futures))


def main():
    from dask.distributed import Client, LocalCluster

    rng = numpy.random.default_rng(2026)
    count = 20000
    sets = numpy.stack([rng.uniform(0.1, 30.0, (count, 3)), rng.uniform(0.3, 2.0, (count, 3)),
                        rng.uniform(0.1, 3.0, (count, 3))], axis=-1)
    w, x = rng.uniform(-2.0, 2.0, count), rng.uniform(0.3, 3.0, count)
    if len(sys.argv) > 1:
        client = Client(sys.argv[1])
    else:
        client = Client(LocalCluster(n_workers=2, threads_per_worker=1, processes=True))
    with client:
        result = sweep(client, sets, w, x, 8, 1, 3, blocks=20)
    print(f"{count} evaluations; the first: {result[0]!r}")


if __name__ == "__main__":
    main()
