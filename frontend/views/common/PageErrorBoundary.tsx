// The stand-in for a page or an overlay that failed while drawing: its heading, a short message
// and a way on, in place of the part that failed, while the rest of the window keeps working.

import { Component, type ErrorInfo, type ReactNode } from 'react';
import { useI18n } from '../../i18n';

interface BoundaryProps {
  /** The heading of what this boundary holds: the page's title or the overlay's. */
  heading: string;
  /** An overlay's heading is a level below the page's. */
  level?: 1 | 2;
  /** A change of this value (another page) draws the children again. */
  resetKey?: unknown;
  /** Where "go on" leads: an address in the window (a page's hash), or nothing to leave it out. */
  onwardHref?: string;
  /** For an overlay: closes it. */
  onClose?: () => void;
  children?: ReactNode;
}

interface BoundaryState {
  failed: boolean;
  /** The reset key the state belongs to. */
  key: unknown;
}

export class PageErrorBoundary extends Component<BoundaryProps, BoundaryState> {
  constructor(props: BoundaryProps) {
    super(props);
    this.state = { failed: false, key: props.resetKey };
  }

  static getDerivedStateFromError(): Partial<BoundaryState> {
    return { failed: true };
  }

  static getDerivedStateFromProps(props: BoundaryProps, state: BoundaryState): Partial<BoundaryState> | null {
    // Another page (or another overlay's content) starts clean.
    return props.resetKey === state.key ? null : { failed: false, key: props.resetKey };
  }

  override componentDidCatch(error: unknown, info: ErrorInfo): void {
    console.error(`"${this.props.heading}" could not be drawn:`, error, info.componentStack);
  }

  override render(): ReactNode {
    if (!this.state.failed) return this.props.children;
    return <FailedPart {...this.props} />;
  }
}

function FailedPart({ heading, level = 1, onwardHref, onClose }: BoundaryProps) {
  const { t } = useI18n();
  const Heading = level === 1 ? 'h1' : 'h2';
  const button =
    'rounded-(--radius-control) border border-(--border-hairline) px-3 py-1.5 text-sm text-(--text-primary) hover:bg-(--surface-hover)';
  return (
    <section className="flex flex-col gap-3 px-6 pt-6" data-testid="page-error">
      <Heading className={level === 1 ? 'text-xl font-semibold text-(--text-primary)' : 'text-base font-semibold text-(--text-primary)'}>
        {heading}
      </Heading>
      <p role="alert" className="max-w-prose text-sm text-(--text-secondary)">
        {t('app.pageError.message')}
      </p>
      <div className="flex flex-wrap gap-2">
        <button type="button" className={button} onClick={() => window.location.reload()}>
          {t('app.pageError.reload')}
        </button>
        {onwardHref ? (
          <a className={button} href={onwardHref}>
            {t('app.pageError.goToTasks')}
          </a>
        ) : null}
        {onClose ? (
          <button type="button" className={button} onClick={onClose}>
            {t('app.close')}
          </button>
        ) : null}
      </div>
    </section>
  );
}
