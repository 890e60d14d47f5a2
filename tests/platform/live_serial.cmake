# Read by CTest after the tests of this folder are listed: the live-time run measures
# lateness against the wall clock, so it runs alone rather than beside a full parallel run.
set_tests_properties("platform/LiveSeam.RateGeneratorHandlerKeepsToTheWallClock"
                     PROPERTIES RUN_SERIAL TRUE)
