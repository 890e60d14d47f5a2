# Read by CTest after the tests of this folder are listed: the Sound Blaster's live runs
# measure real-time behaviour, one of them with every core busy, so each runs alone and
# neither they nor the other tests disturb one another.
set_tests_properties("drivers/SbLive.TenSecondsIntoTheWavFile"
                     "drivers/SbLive.TenSecondsIntoTheWavFileWithEveryCoreBusy"
                     "drivers/SbLive.ThreadHeldUp"
                     "drivers/SbLive.IntoTheSdlDevice" PROPERTIES RUN_SERIAL TRUE)
