export { WordPressPanel } from './WordPressPanel';
