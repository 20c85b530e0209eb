export * from './commands';
export * from './plugins';
export * from './types';
export { Channel } from './channel';
export { invoke } from './invoke';
export { errorText, type VelmoIpc, type JsonValue } from './ipc';
export { realmHost, realmServer, urlServer } from './realm';
