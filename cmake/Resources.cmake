# Built-in resources compiled into the library (filled in with the file system).
set(ENGINE_RESOURCE_SOURCE "")
