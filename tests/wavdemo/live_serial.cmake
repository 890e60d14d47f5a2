# Read by CTest after the tests of this folder are listed: the live sessions under tmux
# require zero faults in real time, so they run alone rather than beside a full parallel run.
set_tests_properties("wavdemo/WavdemoLive.KeysWithoutEchoCtrlCIgnoredQuitOnQ"
                     "wavdemo/WavdemoLive.TerminationSignalEndsItCleanly"
                     PROPERTIES RUN_SERIAL TRUE)
