// A refusal in the framework's own error envelope, so every error reads alike.
const NAMES = {
  400: 'ValidationError',
  401: 'UnauthorizedError',
  404: 'NotFoundError',
  405: 'MethodNotAllowedError',
  413: 'PayloadTooLargeError',
  415: 'UnsupportedMediaTypeError',
  429: 'TooManyRequestsError',
  503: 'ServiceUnavailableError',
};

function refuse(ctx, status, message) {
  ctx.status = status;
  ctx.body = { data: null, error: { status, name: NAMES[status] || 'Error', message } };
}

module.exports = { refuse };
