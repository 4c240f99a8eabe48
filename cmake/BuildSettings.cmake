# Settings of the build: web addresses, ad unit identifiers and the social post's fields. They
# are compiled into generated/build_settings.hpp; there is no run-time configuration.
set(VANTOR_STORE_URL "https://example.com/vantor/chest-workout-full" CACHE STRING "Store page of the paid edition")
set(VANTOR_DEVELOPER_URL "https://example.com/vantor/apps" CACHE STRING "The maker's developer page in the app store")
set(VANTOR_FACEBOOK_PAGE_URL "https://example.com/vantor/facebook" CACHE STRING "The maker's Facebook page")
set(VANTOR_AD_BANNER_UNIT "house-banner-0001" CACHE STRING "Banner ad unit identifier")
set(VANTOR_AD_INTERSTITIAL_UNIT "house-interstitial-0001" CACHE STRING "Interstitial ad unit identifier")
set(VANTOR_POST_PICTURE "https://example.com/vantor/icon.png" CACHE STRING "Picture address of the social post")
set(VANTOR_POST_LINK "https://example.com/vantor/chest-workout" CACHE STRING "Store link of the social post")
set(VANTOR_POST_CAPTION "Vantor Apps" CACHE STRING "Caption of the social post (the maker's name)")
set(VANTOR_POST_DESCRIPTION "Eight levels of chest push-ups that adapt to how you feel." CACHE STRING "Description of the social post")
set(VANTOR_SHARE_PAGE_URL "https://www.facebook.com/sharer/sharer.php?u=" CACHE STRING "The network's share page, to which the post's link is appended, percent-encoded")
configure_file(${CMAKE_CURRENT_LIST_DIR}/build_settings.hpp.in ${CMAKE_CURRENT_BINARY_DIR}/generated/build_settings.hpp @ONLY)

# The button table (every labelled image's label) is compiled in as well, so that a screen can
# name its buttons with the words they show.
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/assets/labels.tsv)
file(READ ${PROJECT_SOURCE_DIR}/assets/labels.tsv VANTOR_BUTTON_LABELS)
configure_file(${CMAKE_CURRENT_LIST_DIR}/button_labels.hpp.in ${CMAKE_CURRENT_BINARY_DIR}/generated/button_labels.hpp @ONLY)
