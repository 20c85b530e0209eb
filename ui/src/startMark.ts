// The first module of the page's script to run: it marks the moment the script began to run, which
// the start-up benchmark (bench/page/start_bench.py) reads back beside the paint timings.
performance.mark('velmo:script');
