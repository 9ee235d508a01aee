// Who may do what: everyone reads builds, videos and the version; only the
// app's token creates builds, and it can do nothing else.
const { bearerToken } = require('../uploads/upload-body');
const PUBLIC_ACTIONS = [
  'api::dbuild.dbuild.find',
  'api::dbuild.dbuild.findOne',
  'api::d-video.d-video.find',
  'api::d-video.d-video.findOne',
  'api::version.version.find',
];
const TOKEN_NAME = 'lumivane-app-upload';
const TOKEN_ACTIONS = ['api::dbuild.dbuild.create'];

async function ensurePublicReads(strapi) {
  const role = await strapi.query('plugin::users-permissions.role').findOne({ where: { type: 'public' } });
  if (!role) throw new Error('users-permissions has no public role');
  for (const action of PUBLIC_ACTIONS) {
    const found = await strapi.query('plugin::users-permissions.permission').findOne({ where: { action, role: role.id } });
    if (!found) await strapi.query('plugin::users-permissions.permission').create({ data: { action, role: role.id } });
  }
}

// Nobody signs up: the server has no accounts to give. The routes are closed
// at the door too (middlewares/gate.js); this holds if one is ever opened.
async function closeSignUp(strapi) {
  const store = strapi.store({ type: 'plugin', name: 'users-permissions' });
  const advanced = (await store.get({ key: 'advanced' })) || {};
  if (advanced.allow_register !== false || advanced.email_reset_password)
    await store.set({ key: 'advanced', value: { ...advanced, allow_register: false, email_reset_password: null } });
}

// The values the server takes for the app's token: lower-case hex, at least
// 64 digits. run.sh asks the same before it starts anything (node -e below).
const TOKEN_FORM = 'lower-case hex, at least 64 digits';
const usableToken = (value) => typeof value === 'string' && /^[0-9a-f]{64,}$/.test(value);

// Why a value is not one of them, for run.sh's one line and the warning;
// null for a usable one. The value itself is never shown.
function tokenFault(value) {
  if (usableToken(value)) return null;
  if (value === undefined) return `LUMIVANE_ACCESS_TOKEN is not set (${TOKEN_FORM})`;
  return `LUMIVANE_ACCESS_TOKEN is not usable: ${value.length} characters${/^[0-9a-f]*$/.test(value) ? '' : ', not all lower-case hex digits'} (${TOKEN_FORM})`;
}

// The token's value comes from the environment and is never stored: only its
// salted hash, written at every start so a new value takes effect at once.
async function ensureUploadToken(strapi, accessKey) {
  const tokens = strapi.service('admin::api-token');
  let token = await tokens.getByName(TOKEN_NAME);
  if (!token) {
    token = await tokens.create({
      name: TOKEN_NAME,
      description: 'The app: create builds only',
      type: 'custom',
      lifespan: null,
      permissions: TOKEN_ACTIONS,
    });
  }
  // Without a usable value the token keeps the random key it was made with,
  // which nobody knows: uploads are then refused.
  const fault = tokenFault(accessKey);
  if (fault === null) {
    await strapi.query('admin::api-token').update({ where: { id: token.id }, data: { accessKey: tokens.hash(accessKey) } });
  } else {
    strapi.log.warn(`${fault}: uploads will be refused`);
  }
}

// Whether an Authorization header carries the app's upload token: one
// query, a read, and none without a bearer token at all.
async function isUploadToken(strapi, header) {
  const token = bearerToken(header);
  if (!token) return false;
  const tokens = strapi.service('admin::api-token');
  const found = await tokens.getBy({ accessKey: tokens.hash(token) });
  return Boolean(found && found.name === TOKEN_NAME && (found.expiresAt == null || new Date(found.expiresAt) > new Date()));
}

module.exports = { tokenFault, isUploadToken, ensurePublicReads, closeSignUp, ensureUploadToken, PUBLIC_ACTIONS, TOKEN_ACTIONS, TOKEN_NAME };
