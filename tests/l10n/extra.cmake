# ICU serves only as the reference for the plural rules; the application does not link it.
find_package(ICU REQUIRED COMPONENTS uc i18n)
target_link_libraries(l10n_tst_plurals_icu PRIVATE ICU::i18n ICU::uc)
