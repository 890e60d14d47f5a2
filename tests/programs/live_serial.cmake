# Read by CTest after the tests of this folder are listed: tuneplay's live sessions require
# zero faults in real time, so they run alone rather than beside a full parallel run.
set_tests_properties("programs/TuneplayLive.KeysAreNotEchoedNextMovesOnQuitRestoresTheTerminal"
                     "programs/TuneplayLive.CtrlCEndsItCleanly"
                     "programs/TuneplayLive.HalfAMinuteInRealTimeWithoutFaults"
                     PROPERTIES RUN_SERIAL TRUE)
