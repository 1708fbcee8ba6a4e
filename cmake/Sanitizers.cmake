# The test build runs everything under AddressSanitizer and
# UndefinedBehaviorSanitizer; any finding fails the test that caused it.
if(TAVRO_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
