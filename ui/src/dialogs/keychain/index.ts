export { KeychainDialog, KeychainDialogView, type KeychainDialogProps } from './KeychainDialog';
export { cacheLabel, createKeychainDialog, type KeychainCalls, type KeychainState } from './keychainModel';
