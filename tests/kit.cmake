qelbo_test(tst_kit SOURCES tst_kit.cpp LABELS kit)
# Writes kit_gallery_{light,dark}*.png into the build directory for looking at the kit.
qelbo_test(tst_kit_gallery
  SOURCES tst_kit_gallery.cpp ${PROJECT_SOURCE_DIR}/src/ui/kit/gallery/kit_gallery.h
          ${PROJECT_SOURCE_DIR}/src/ui/kit/gallery/kit_gallery.cpp
  ENV QELBO_KIT_SHOTS=${PROJECT_BINARY_DIR}/kit-gallery
  LABELS kit)
