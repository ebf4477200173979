# Texts, formatting and the clock: plain Qt Core, so they live in qelbo_core.
target_sources(qelbo_core PRIVATE
  texts.h
  formatting.h formatting.cpp
  clock.h clock.cpp
)
