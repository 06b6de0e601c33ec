# Included by the main build: builds the receiver's firmware (this folder's
# own project) when avr-gcc and avr-libc are installed, and does without it
# otherwise.  Sets IRTICK_FIRMWARE_ELF to the firmware's .elf, or leaves it
# empty, and names what is missing in IRTICK_FIRMWARE_MISSING.
set(IRTICK_FIRMWARE_ELF "")
set(IRTICK_FIRMWARE_MISSING "")
if(WIN32 OR CMAKE_CROSSCOMPILING)
  set(IRTICK_FIRMWARE_MISSING "a native Linux build")
  return()
endif()
find_program(IRTICK_AVR_GCC avr-gcc)
find_path(IRTICK_AVR_LIBC_INCLUDE avr/io.h PATHS /usr/lib/avr/include /usr/avr/include NO_DEFAULT_PATH)
if(NOT IRTICK_AVR_GCC)
  set(IRTICK_FIRMWARE_MISSING "avr-gcc (Debian package gcc-avr)")
elseif(NOT IRTICK_AVR_LIBC_INCLUDE)
  set(IRTICK_FIRMWARE_MISSING "avr-libc")
endif()
if(IRTICK_FIRMWARE_MISSING)
  message(STATUS "Receiver firmware: not built, no ${IRTICK_FIRMWARE_MISSING}")
  return()
endif()

include(ExternalProject)
set(IRTICK_FIRMWARE_BINARY_DIR ${CMAKE_BINARY_DIR}/firmware)
ExternalProject_Add(irtick_firmware
  SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR}
  BINARY_DIR ${IRTICK_FIRMWARE_BINARY_DIR}
  CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON
  BUILD_BYPRODUCTS ${IRTICK_FIRMWARE_BINARY_DIR}/irtick-receiver.elf
                   ${IRTICK_FIRMWARE_BINARY_DIR}/irtick-receiver.hex)
set(IRTICK_FIRMWARE_ELF ${IRTICK_FIRMWARE_BINARY_DIR}/irtick-receiver.elf)
message(STATUS "Receiver firmware: built with ${IRTICK_AVR_GCC}")
