qelbo_test(tst_texts SOURCES tst_texts.cpp)
# Berlin: local midnight is still the previous day in UTC, and the spring clock change makes a day of
# 23 hours, which tells "24 hours ago" apart from "yesterday".
qelbo_test(tst_formatting SOURCES tst_formatting.cpp ENV TZ=Europe/Berlin)
