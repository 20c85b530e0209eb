// Records the back end answers with, as the page reads them.

// svn's kinds of conflict, as the back end names them.
export type ConflictKind = 'text' | 'properties' | 'tree';

export interface StatusItem {
  path: string;
  // svn's item word, or "conflicted" for a conflict of any kind.
  status: string;
  revision: string | null;
  // Only on a conflicted path: the kinds of conflict it is in.
  conflicts?: ConflictKind[];
}

// `svn_status` with "remote": each path beside what the server's newest revision holds for it
// ("none": nothing differs from the working copy's base), and the revision compared against.
export interface RemoteStatusItem extends StatusItem {
  remote: string;
}

export interface RemoteStatus {
  against: string | null;
  items: RemoteStatusItem[];
}

export interface WcInfo {
  url: string | null;
  revision: string | null;
  root: string | null;
}

export interface LogEntry {
  revision: string;
  author: string | null;
  date: string | null;
  msg: string | null;
}

export interface ListEntry {
  name: string;
  kind: string;
  revision: string | null;
  author: string | null;
  date: string | null;
  size: string | null;
}

export interface BlameLine {
  line: number;
  revision: string | null;
  author: string | null;
  content: string;
}

export interface PropEntry {
  name: string;
  value: string;
}

export interface AuthEntry {
  kind: string;
  realm: string;
  cache: string;
  username: string;
}

export interface SyncPlan {
  added: string[];
  modified: string[];
  deleted: string[];
}

export interface InspectionWarning {
  code: string;
  blocking: boolean;
  detail: string;
}

export interface PluginInspection {
  main_file: string;
  plugin_name: string;
  header_version: string;
  stable_tag: string;
  requires_at_least: string;
  tested_up_to: string;
  assets: string[];
  shipped_files: string[];
  warnings: InspectionWarning[];
}

// What a diff can show of one file: the answer of read_file and svn_cat given "detect". A text is
// UTF-8 on the wire whatever the file's own encoding ("utf-8" or "windows-1252"); a file too large
// to show carries the notice to show instead as its text; a binary file carries no text.
export interface ShownFile {
  kind: 'text' | 'binary' | 'too_large';
  text: string;
  encoding: string | null;
}

export type Depth = 'empty' | 'files' | 'immediates' | 'infinity';
export type ResolveChoice = 'mine-full' | 'theirs-full' | 'working';
