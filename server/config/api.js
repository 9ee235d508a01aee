module.exports = {
  rest: { defaultLimit: 24, maxLimit: 24, withCount: true },
};
