# The shaders of the rounded clip and fade mask (RoundedMask.qml) and of the rounded fill
# (RoundedFill.qml), baked for every graphics back end Qt Quick may use, in the resources under
# ":/shaders/".
find_package(Qt6 6.4 REQUIRED COMPONENTS ShaderTools)
qt_add_shaders(app "films_shaders"
  PREFIX "/"
  BASE "${CMAKE_CURRENT_LIST_DIR}"
  FILES "${CMAKE_CURRENT_LIST_DIR}/shaders/rounded_mask.frag" "${CMAKE_CURRENT_LIST_DIR}/shaders/rounded_fill.frag")
