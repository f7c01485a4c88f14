# Builds the web interface (client/ui) into client/ui/dist with its own build script, for the
# embedding step. Run by the build: cmake -DUI_DIR=<client/ui> -DNPM=<npm> -P build_interface.cmake

if(NOT EXISTS "${UI_DIR}/package.json")
  message(FATAL_ERROR
    "L’interface est absente : ${UI_DIR}/package.json introuvable. Récupérez client/ui puis "
    "lancez scripts/setup (ou donnez une interface déjà construite avec -DVANTREL_UI_DIST=DOSSIER).")
endif()
if(NOT NPM)
  message(FATAL_ERROR "npm est introuvable : lancez scripts/setup, qui installe Node.js et npm.")
endif()
if(NOT EXISTS "${UI_DIR}/node_modules")
  message(FATAL_ERROR
    "Les paquets de l’interface ne sont pas installés (${UI_DIR}/node_modules) : lancez scripts/setup.")
endif()
execute_process(COMMAND "${NPM}" run build
  WORKING_DIRECTORY "${UI_DIR}"
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "La construction de l’interface a échoué (npm run build dans ${UI_DIR}).")
endif()
