// The page's one publisher: a publish run outlives the panel that started it.
import { createPublisher } from './publish';
import { liveBridge } from './wpBridge';

export const publisher = createPublisher(liveBridge);
