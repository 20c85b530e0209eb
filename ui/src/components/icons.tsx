// Line icons on a 16 × 16 box: strokes in the current text colour, round ends and joins; dots filled.
import type { ReactNode } from 'react';

function Icon({ children }: { children: ReactNode }) {
  return (
    <svg
      width="16"
      height="16"
      viewBox="0 0 16 16"
      fill="none"
      stroke="currentColor"
      strokeWidth="1.3"
      strokeLinecap="round"
      strokeLinejoin="round"
      aria-hidden="true"
    >
      {children}
    </svg>
  );
}

const Dot = ({ cx, cy, r = 1.1 }: { cx: number; cy: number; r?: number }) => (
  <circle cx={cx} cy={cy} r={r} fill="currentColor" stroke="none" />
);

export const FolderIcon = () => (
  <Icon>
    <path d="M2 4.5V12a1 1 0 0 0 1 1h10a1 1 0 0 0 1-1V6a1 1 0 0 0-1-1H8L6.6 3.4a1 1 0 0 0-.75-.4H3a1 1 0 0 0-1 1Z" />
  </Icon>
);

export const DownloadIcon = () => (
  <Icon>
    <path d="M8 2.5v7M5 6.8 8 9.8l3-3" />
    <path d="M2.5 10v2.2a.8.8 0 0 0 .8.8h9.4a.8.8 0 0 0 .8-.8V10" />
  </Icon>
);

export const SyncIcon = () => (
  <Icon>
    <path d="M3 7.2A5 5 0 0 1 12.2 5" />
    <path d="M12.6 2.6v2.6H10" />
    <path d="M13 8.8A5 5 0 0 1 3.8 11" />
    <path d="M3.4 13.4v-2.6H6" />
  </Icon>
);

export const RefreshIcon = () => (
  <Icon>
    <path d="M12.9 6.2A5.2 5.2 0 1 0 13 9.4" />
    <path d="M13.2 2.8v3.6H9.6" />
  </Icon>
);

export const MoreIcon = () => (
  <Icon>
    <Dot cx={3.5} cy={8} />
    <Dot cx={8} cy={8} />
    <Dot cx={12.5} cy={8} />
  </Icon>
);

export const SettingsIcon = () => (
  <Icon>
    <circle cx="8" cy="8" r="2.3" />
    <path d="M8 1.8v1.7M8 12.5v1.7M1.8 8h1.7M12.5 8h1.7M3.6 3.6l1.2 1.2M11.2 11.2l1.2 1.2M3.6 12.4l1.2-1.2M11.2 4.8l1.2-1.2" />
  </Icon>
);

export const AboutIcon = () => (
  <Icon>
    <circle cx="8" cy="8" r="6" />
    <path d="M8 7.2v4" />
    <Dot cx={8} cy={5} r={0.9} />
  </Icon>
);

export const SlidersIcon = () => (
  <Icon>
    <path d="M2 5.5h1.9M7.1 5.5H14M2 10.5h6.9M12.1 10.5H14" />
    <circle cx="5.5" cy="5.5" r="1.6" />
    <circle cx="10.5" cy="10.5" r="1.6" />
  </Icon>
);
