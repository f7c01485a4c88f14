// RPC methods of the school context: the school, year and period the screens work in, and the
// figures of that year.
import { core } from '../core/client'
import type { SchoolContextWithStats } from '../core/types'

export const schoolApi = {
  context: () => core.call<SchoolContextWithStats>('school.context'),
  selectPeriod: (periodId: string) => core.call<SchoolContextWithStats>('school.selectPeriod', { periodId }),
}
