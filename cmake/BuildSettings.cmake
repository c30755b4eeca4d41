# Values compiled into the one generated configuration unit. Tests inject loopback URLs
# through constructor parameters instead of changing these.
set(BRIVANE_SERVICE_BASE_URL "https://service.brivane.app" CACHE STRING "Base URL of the cloud service (also the web workspace origin)")
set(BRIVANE_BACKEND_URL "https://backend.brivane.app" CACHE STRING "Base URL of the hosted backend project")
set(BRIVANE_BACKEND_APIKEY "" CACHE STRING "Publishable client key of the backend (never a service-role key)")
set(BRIVANE_DOMAIN_PREFIX "app.brivane" CACHE STRING "Reverse-domain prefix (credential service, bundle id, app id)")
set(BRIVANE_BUILD_NUMBER "1" CACHE STRING "Build number")
set(BRIVANE_VERSION "${PROJECT_VERSION}")
