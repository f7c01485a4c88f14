// RPC methods of the roles and their permissions.
import { core } from '../core/client'
import type { RoleEntry, RoleMatrix } from '../core/types'

export const rolesApi = {
  list: async () => (await core.call<{ roles: RoleEntry[] }>('roles.list')).roles,
  matrix: () => core.call<RoleMatrix>('roles.matrix'),
  save: (roleId: string, permissionKeys: string[]) =>
    core.call<Record<string, never>>('roles.save', { roleId, permissionKeys }),
  create: async (label: string, templateRoleId: string) =>
    (await core.call<{ roleId: string }>('roles.create', { label, templateRoleId })).roleId,
}
