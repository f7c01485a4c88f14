// The route table of the screens that exist. Paths without a screen yet fall to the
// "Page introuvable" view; where a signed-in user may go is the core's decision (guard.ts).

import type { RouteRecordRaw } from 'vue-router'

declare module 'vue-router' {
  interface RouteMeta {
    /** Identifier of the screen in the screen catalog. */
    screenId?: string
    /** Which navigation the shell shows for the screen. */
    department?: 'direction' | 'administration' | 'pedagogy' | 'finance' | 'configuration'
    /** The entry flow a route belongs to (the founding of a school). */
    flow?: 'create'
  }
}

export const routes: RouteRecordRaw[] = [
  { path: '/', redirect: '/launch' },
  {
    path: '/launch',
    name: 'launch',
    component: () => import('../screens/entry/LaunchPage.vue'),
    meta: { screenId: 'SYS-001' },
  },
  {
    path: '/welcome',
    name: 'welcome',
    component: () => import('../screens/entry/WelcomePage.vue'),
    meta: { screenId: 'SYS-002' },
  },
  {
    path: '/start',
    name: 'start',
    component: () => import('../screens/entry/StartPage.vue'),
    meta: { screenId: 'SYS-003' },
  },
  {
    path: '/login',
    name: 'web-login',
    component: () => import('../screens/entry/WebLoginPage.vue'),
    meta: { screenId: 'AUTH-WEB-001' },
  },
  { path: '/activate', redirect: '/launch' },
  { path: '/bootstrap', redirect: '/start' },
  {
    path: '/onboarding',
    component: () => import('../screens/onboarding/OnboardingLayout.vue'),
    meta: { flow: 'create' },
    children: [
      { path: '', redirect: '/onboarding/school' },
      {
        path: 'school',
        name: 'onboarding-school',
        component: () => import('../screens/onboarding/SchoolPage.vue'),
        meta: { screenId: 'ONB-001' },
      },
      // The steps of an older onboarding all lead to the one that remains.
      ...['organization', 'fees', 'grading', 'posts', 'review'].map((step) => ({
        path: step,
        redirect: '/onboarding/school',
      })),
    ],
  },
  {
    path: '/poste',
    name: 'post-select',
    component: () => import('../screens/entry/PostSelectPage.vue'),
    meta: { screenId: 'AUTH-001' },
  },
  {
    path: '/app',
    component: () => import('../screens/shell/AppShell.vue'),
    children: [
      { path: '', redirect: '/app/departments' },
      {
        path: 'departments',
        name: 'departments',
        component: () => import('../screens/shell/DepartmentsLauncher.vue'),
        meta: { screenId: 'GLB-001' },
      },
      {
        path: 'status',
        name: 'sync-status',
        component: () => import('../screens/status/SyncStatusPage.vue'),
        meta: { screenId: 'GLB-003', department: 'configuration' },
      },
      {
        path: 'help',
        name: 'help',
        component: () => import('../screens/help/HelpPage.vue'),
        meta: { screenId: 'GLB-004' },
      },
      {
        path: 'administration/years',
        name: 'years',
        component: () => import('../screens/administration/YearsListPage.vue'),
        meta: { screenId: 'YEAR-001', department: 'administration' },
      },
      {
        path: 'administration/years/:id',
        name: 'year-detail',
        component: () => import('../screens/administration/YearOverviewPage.vue'),
        meta: { screenId: 'YEAR-010', department: 'administration' },
      },
      {
        path: 'administration/classes',
        name: 'classes',
        component: () => import('../screens/administration/classes/ClassesListPage.vue'),
        meta: { screenId: 'CLA-001', department: 'administration' },
      },
      // The class file and its tabs: one page, the tab below the class's path.
      ...[
        { tab: '', name: 'class-detail', screenId: 'CLA-010' },
        { tab: 'students', name: 'class-students', screenId: 'CLA-011' },
        { tab: 'courses', name: 'class-courses', screenId: 'CLA-012' },
        { tab: 'results', name: 'class-results', screenId: 'CLA-014' },
      ].map(({ tab, name, screenId }) => ({
        path: tab ? `administration/classes/:id/${tab}` : 'administration/classes/:id',
        name,
        component: () => import('../screens/administration/classes/ClassRecordPage.vue'),
        props: { tab },
        meta: { screenId, department: 'administration' as const },
      })),
      {
        path: 'administration/students',
        name: 'students',
        component: () => import('../screens/administration/students/StudentsListPage.vue'),
        meta: { screenId: 'STU-001', department: 'administration' },
      },
      {
        path: 'administration/students/new',
        name: 'student-new',
        component: () => import('../screens/administration/students/StudentNewPage.vue'),
        meta: { screenId: 'STU-002', department: 'administration' },
      },
      {
        path: 'administration/students/import',
        name: 'student-import',
        component: () => import('../screens/administration/students/StudentImportPage.vue'),
        meta: { screenId: 'STU-003', department: 'administration' },
      },
      // The pupil's file and its tabs: one page, the tab below the pupil's path.
      ...[
        { tab: '', name: 'student-detail', screenId: 'STU-010' },
        { tab: 'profile', name: 'student-profile', screenId: 'STU-011' },
        { tab: 'school', name: 'student-school', screenId: 'STU-012' },
        { tab: 'results', name: 'student-results', screenId: 'STU-013' },
        { tab: 'bulletins', name: 'student-bulletins', screenId: 'STU-014' },
        { tab: 'finance', name: 'student-finance', screenId: 'STU-016' },
      ].map(({ tab, name, screenId }) => ({
        path: tab ? `administration/students/:id/${tab}` : 'administration/students/:id',
        name,
        component: () => import('../screens/administration/students/StudentRecordPage.vue'),
        props: { tab },
        meta: { screenId, department: 'administration' as const },
      })),
      {
        path: 'finance/enrollments',
        name: 'finance-enrollments',
        component: () => import('../screens/finance/EnrollmentsListPage.vue'),
        meta: { screenId: 'ENR-001', department: 'finance' },
      },
      {
        path: 'finance/fees',
        name: 'fees',
        component: () => import('../screens/finance/TariffsListPage.vue'),
        meta: { screenId: 'FEE-001', department: 'finance' },
      },
      {
        path: 'finance/fees/new',
        name: 'fee-new',
        component: () => import('../screens/finance/FeePlanFormPage.vue'),
        meta: { screenId: 'FEE-004', department: 'finance' },
      },
      {
        path: 'finance/fees/class/:classId',
        name: 'class-tariff-configuration',
        component: () => import('../screens/finance/ClassTariffConfigurationPage.vue'),
        meta: { screenId: 'FEE-006', department: 'finance' },
      },
      {
        path: 'finance/fees/:id',
        name: 'fee-detail',
        component: () => import('../screens/finance/FeeDetailPage.vue'),
        meta: { screenId: 'FEE-002', department: 'finance' },
      },
      {
        path: 'finance/fees/:id/edit',
        name: 'fee-edit',
        component: () => import('../screens/finance/FeePlanFormPage.vue'),
        meta: { screenId: 'FEE-003', department: 'finance' },
      },
      {
        path: 'administration/teachers',
        name: 'teachers',
        component: () => import('../screens/administration/teaching/TeachersListPage.vue'),
        meta: { screenId: 'TEA-001', department: 'administration' },
      },
      {
        path: 'administration/teachers/:id',
        name: 'teacher-detail',
        component: () => import('../screens/administration/teaching/TeacherFilePage.vue'),
        meta: { screenId: 'TEA-010', department: 'administration' },
      },
      {
        path: 'administration/teachers/:id/assignments',
        name: 'teacher-assignments',
        component: () => import('../screens/administration/teaching/TeacherFilePage.vue'),
        meta: { screenId: 'TEA-011', department: 'administration' },
      },
      {
        path: 'administration/subjects',
        name: 'subjects',
        component: () => import('../screens/administration/teaching/SubjectsListPage.vue'),
        meta: { screenId: 'SUB-001', department: 'administration' },
      },
      {
        path: 'administration/subjects/:id',
        name: 'subject-detail',
        component: () => import('../screens/administration/teaching/SubjectOverviewPage.vue'),
        meta: { screenId: 'SUB-010', department: 'administration' },
      },
      {
        path: 'administration/courses',
        name: 'admin-courses',
        component: () => import('../screens/administration/teaching/CoursesListPage.vue'),
        meta: { screenId: 'CRS-001', department: 'administration' },
      },
      {
        path: 'administration/courses/:id',
        name: 'course-detail',
        component: () => import('../screens/administration/teaching/CourseFilePage.vue'),
        meta: { screenId: 'CRS-010', department: 'administration' },
      },
      {
        path: 'administration/courses/:id/assessments',
        name: 'course-assessments',
        component: () => import('../screens/administration/teaching/CourseFilePage.vue'),
        meta: { screenId: 'CRS-012', department: 'administration' },
      },
      {
        path: 'administration/schedule',
        name: 'school-schedule',
        component: () => import('../screens/administration/teaching/SchoolSchedulePage.vue'),
        meta: { screenId: 'ADM-013', department: 'administration' },
      },
      {
        path: 'pedagogy/grades',
        name: 'grades-entry',
        component: () => import('../screens/pedagogy/GradesEntryPage.vue'),
        meta: { screenId: 'GRA-002', department: 'pedagogy' },
      },
      {
        path: 'pedagogy/grades/review',
        name: 'grades-review',
        component: () => import('../screens/pedagogy/GradesReviewPage.vue'),
        meta: { screenId: 'GRA-004', department: 'pedagogy' },
      },
      {
        path: 'settings',
        name: 'settings',
        component: () => import('../screens/settings/SettingsOverviewPage.vue'),
        meta: { screenId: 'CFG-001', department: 'configuration' },
      },
      {
        path: 'settings/school',
        name: 'school-settings',
        component: () => import('../screens/settings/SchoolSettingsPage.vue'),
        meta: { screenId: 'CFG-010', department: 'configuration' },
      },
      {
        path: 'settings/grading',
        name: 'grade-settings',
        component: () => import('../screens/settings/GradingSettingsPage.vue'),
        meta: { screenId: 'CFG-050', department: 'configuration' },
      },
      {
        path: 'settings/evaluations',
        name: 'evaluation-settings',
        component: () => import('../screens/settings/EvaluationSettingsPage.vue'),
        meta: { screenId: 'CFG-051', department: 'configuration' },
      },
      {
        path: 'settings/about',
        name: 'settings-about',
        component: () => import('../screens/settings/ApplicationAboutPage.vue'),
        meta: { screenId: 'CFG-080', department: 'configuration' },
      },
      {
        path: 'settings/account',
        name: 'account-settings',
        component: () => import('../screens/settings/AccountSettingsPage.vue'),
        meta: { screenId: 'CFG-009', department: 'configuration' },
      },
      {
        path: 'settings/posts',
        name: 'accounts',
        component: () => import('../screens/settings/PostsListPage.vue'),
        meta: { screenId: 'CFG-020', department: 'configuration' },
      },
      {
        path: 'settings/access',
        name: 'access-matrix',
        component: () => import('../screens/settings/AccessMatrixPage.vue'),
        meta: { screenId: 'CFG-022', department: 'configuration' },
      },
      // A workspace path without a screen yet keeps the shell around the "not found" view.
      { path: ':pathMatch(.*)*', name: 'app-not-found', component: () => import('../screens/NotFoundPage.vue') },
    ],
  },
  {
    path: '/:pathMatch(.*)*',
    name: 'not-found',
    component: () => import('../screens/NotFoundPage.vue'),
  },
]
