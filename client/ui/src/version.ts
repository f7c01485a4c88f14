// The client's version, as package.json states it: the About screen compares it with the
// published /version.json, and the build writes it there.
import { version } from '../package.json'

export const CLIENT_VERSION: string = version
