# AddressSanitizer and UndefinedBehaviorSanitizer for the whole build, in one place.
if(BRISKLET_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

