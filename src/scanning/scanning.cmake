# Barcode decoding has no widgets and lives in qelbo_core; the camera (Qt Multimedia) and its dialog
# live in qelbo_ui.
target_sources(qelbo_core PRIVATE
  image_decode_error.h
  decode_barcode.h decode_barcode.cpp
  decode_image_file.h decode_image_file.cpp
  frame_source.h
  camera_decode_loop.h camera_decode_loop.cpp
)
target_sources(qelbo_ui PRIVATE
  camera_frame_source.h camera_frame_source.cpp
  camera_view.h camera_view.cpp
  camera_scanner.h camera_scanner.cpp
)
