// The contracting authority's tab: the RUP's own acts.
import type { Project } from '../../lib/tipi';
import { AttiList } from './AttiList';
import './dl.css';

export function RupTab({ progetto }: { progetto: Project }) {
  return (
    <div class="dl">
      <AttiList progetto={progetto} lato="rup" />
    </div>
  );
}
