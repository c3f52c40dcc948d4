// process.config: how the program was built, in the shape of Node's (the
// settings of its build files). Libraries read a few variables: the
// architecture, the native add-on ABI, whether OpenSSL or Intl are there.
'use strict';

let made;

function config() {
  if (made) return made;
  const variables = {
    asan: 0,
    host_arch: process.arch,
    target_arch: process.arch,
    napi_build_version: '9',
    node_module_version: 115,
    node_shared: false,
    node_shared_openssl: false,
    node_use_openssl: false,
    node_install_npm: false,
    node_prefix: '/',
    v8_enable_i18n_support: 0,
    v8_enable_inspector: 0,
  };
  const targetDefaults = {
    cflags: [], default_configuration: 'Release', defines: [], include_dirs: [], libraries: [],
  };
  const freeze = (object) => {
    for (const value of Object.values(object)) if (typeof value === 'object') Object.freeze(value);
    return Object.freeze(object);
  };
  made = freeze({ target_defaults: freeze(targetDefaults), variables: freeze(variables) });
  return made;
}

module.exports = { config };
