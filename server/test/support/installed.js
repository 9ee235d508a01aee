// The server's packages come with server/run.sh's install. Without them a
// test that needs one is skipped, except in CI, where their absence is a
// fault; any other failure to load is one everywhere.
function installed(t, load) {
  try {
    return load();
  } catch (e) {
    if (!['MODULE_NOT_FOUND', 'ENOENT'].includes(e.code) || process.env.CI === 'true') throw e;
    t.skip("the server's packages are not installed (server/run.sh installs them)");
    return null;
  }
}

module.exports = { installed };
