// The access matrix: the role-permission rows and the permission catalog, as the core sends them.
import { defineStore } from 'pinia'
import { ref } from 'vue'
import { rolesApi } from '../api/roles'
import type { PermissionCatalogEntry, RoleMatrixRow } from '../core/types'

export const useRolesStore = defineStore('roles', () => {
  const rows = ref<RoleMatrixRow[]>([])
  const catalog = ref<PermissionCatalogEntry[]>([])

  async function load(): Promise<void> {
    const matrix = await rolesApi.matrix()
    rows.value = matrix.rows
    catalog.value = matrix.catalog
  }

  async function save(roleId: string, permissionKeys: string[]): Promise<void> {
    await rolesApi.save(roleId, permissionKeys)
    await load()
  }

  async function create(label: string, templateRoleId: string): Promise<string> {
    const roleId = await rolesApi.create(label, templateRoleId)
    await load()
    return roleId
  }

  return { rows, catalog, load, save, create }
})
