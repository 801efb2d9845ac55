// The account sections: profile (with sign-out), signed-in devices and access tokens.

export { ProfileSection } from './ProfileSection';
export { SessionsSection } from './SessionsSection';
export { TOKEN_PREFIX, TokensSection } from './TokensSection';
