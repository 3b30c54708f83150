"""A sweep over a dask LocalCluster with worker processes (Debian's
python3-distributed), as examples/dask_sweep.py runs one: bit for bit the
results of one process, the Library shipped to the workers by pickle."""
import os
import sys

import numpy

import quarrix

import dask.distributed as distributed  # python3-distributed, which the test command installs

sys.path.insert(0, os.path.join(os.environ["QUARRIX_PYTHON_DIR"], "..", "examples"))
import dask_sweep  # noqa: E402


def test_a_local_cluster_gives_the_bits_of_one_process(paths):
    rng = numpy.random.default_rng(26)
    count = 3000
    sets = numpy.stack([rng.uniform(0.1, 30.0, (count, 3)), rng.uniform(0.3, 2.0, (count, 3)),
                        rng.uniform(0.1, 3.0, (count, 3))], axis=-1)
    w, x = rng.uniform(-2.0, 2.0, count), rng.uniform(0.3, 3.0, count)
    library = quarrix.load(paths["rout"])
    here = quarrix.dll_rout_many(sets, w, x, 6, 1, 3, threads=1, library=library)
    # The workers import quarrix and the example as this process does.
    os.environ["PYTHONPATH"] = os.pathsep.join([os.environ["QUARRIX_PYTHON_DIR"], os.path.dirname(dask_sweep.__file__)])
    cluster = distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True, dashboard_address=None)
    with cluster, distributed.Client(cluster) as client:
        spread = dask_sweep.sweep(client, sets, w, x, 6, 1, 3, blocks=8, library=library)
        workers = set(client.run(os.getpid).values())
    assert len(workers) == 2 and os.getpid() not in workers
    assert spread.view(numpy.uint64).tolist() == here.view(numpy.uint64).tolist()
